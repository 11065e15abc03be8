#pragma once

#include "support/poolfixture.h"
#include "support/scripteddialogs.h"
#include "trainer/frmmarro.h"

#include "platform/label.h"
#include "platform/runtime.h"
#include "platform/textbox.h"

#include <memory>

namespace corvane::test {

// The trainer window started on a pool fixture, with scripted dialogs, a chosen answer layout
// and the end of the program recorded instead of carried out. The pool's folder is the working
// directory, so the window finds its bitmaps and table there.
struct TrainerFixture
{
    explicit TrainerFixture(int layout = 1)
    {
        SetRandomSource([layout] { return (layout - 1) / 6.0 + 0.01; });
        SetEndProgramAction([this] { ++ended; });
        pool.enter();
    }

    ~TrainerFixture()
    {
        form.reset();
        SetRandomSource(nullptr);
        SetEndProgramAction(nullptr);
    }

    frmMarro &start()
    {
        form = std::make_unique<frmMarro>();
        form->Start(pool.store());
        return *form;
    }

    PoolFixture pool;
    ScriptedDialogs dialogs;
    std::unique_ptr<frmMarro> form;
    int ended = 0;
};

} // namespace corvane::test
