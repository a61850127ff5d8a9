// Stands in for a registry editor whose import fails without a word, as
// regedit's does for a user without administrator rights: it takes the
// same arguments, does nothing and exits with 0; after the seconds that
// FAKE_EDITOR_SECONDS names, when set (a slow machine).
#include <chrono>
#include <cstdlib>
#include <thread>

int main()
{
    if (const char *seconds = std::getenv("FAKE_EDITOR_SECONDS"))
        std::this_thread::sleep_for(std::chrono::seconds(std::atoi(seconds)));
    return 0;
}
