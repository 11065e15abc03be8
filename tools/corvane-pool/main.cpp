#include <cstdio>

int main()
{
    std::puts("corvane-pool: not built yet");
    return 2;
}
