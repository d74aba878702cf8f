#include "update/ModuleThread.h"

#include <juce_core/system/juce_TargetPlatform.h>

#if JUCE_WINDOWS
#include <windows.h>

#include <memory>
#else
#include <thread>
#endif

namespace LarkUpdate
{

#if JUCE_WINDOWS
namespace
{
    struct Launch
    {
        std::function<void()> work;
        HMODULE module = nullptr;
    };

    DWORD WINAPI runLaunched (LPVOID parameter)
    {
        HMODULE module = nullptr;

        {
            const std::unique_ptr<Launch> launch (static_cast<Launch*> (parameter));
            module = launch->module;
            launch->work();
        }

        // Drops the module's reference and ends the thread without returning into its code,
        // which the release may have unmapped.
        FreeLibraryAndExitThread (module, 0);
        return 0;
    }
} // namespace

bool ModuleThread::launch (std::function<void()> work)
{
    HMODULE module = nullptr;

    // The module that holds this code (the plug-in's DLL, or the program it is linked into).
    if (! GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                              reinterpret_cast<LPCWSTR> (&runLaunched), &module))
        return false;

    try
    {
        auto launch = std::make_unique<Launch> (Launch { std::move (work), module });

        if (auto* thread = CreateThread (nullptr, 0, runLaunched, launch.get(), 0, nullptr))
        {
            launch.release();
            CloseHandle (thread);
            return true;
        }
    }
    catch (...)
    {
    }

    FreeLibrary (module);
    return false;
}
#else
bool ModuleThread::launch (std::function<void()> work)
{
    try
    {
        std::thread (std::move (work)).detach();
        return true;
    }
    catch (...)
    {
        return false;
    }
}
#endif

} // namespace LarkUpdate
