#pragma once

#include "core/runtimeerror.h"

#include <exception>
#include <utility>

namespace corvane {

// Reports an error that no handler trapped, in a message box titled "Corvane"; the program goes on.
void ReportUntrapped(const std::exception &error);

// Wraps an event handler so that an error ends the handler, is reported, and goes no further.
template <typename Handler>
auto Guarded(Handler handler)
{
    return [handler = std::move(handler)](auto &&...args) {
        try {
            handler(std::forward<decltype(args)>(args)...);
        } catch (const std::exception &error) {
            ReportUntrapped(error);
        }
    };
}

} // namespace corvane
