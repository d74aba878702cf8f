// Reads windows from the X server for the Windows host tests running under Wine, which cannot
// speak to the X server themselves.
//
//   tessaline-x-reader FOLDER
//
// A test drops "NAME.request" holding an X window id; the server answers with "NAME.pixels": the
// window's width and height (32-bit little-endian) and then its pixels row by row (32-bit
// little-endian, 0x00RRGGBB on a 24-bit true-colour screen). A window that cannot be read is
// answered with width and height 0. The server stops when "stop" appears in the folder or the
// folder goes away.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr auto pollInterval = std::chrono::milliseconds (2);

int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

void putWord (std::vector<char>& out, std::uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back ((char) ((word >> shift) & 0xffu));
}

std::vector<char> readWindow (Display* display, Window window)
{
    std::vector<char> out;
    XWindowAttributes attributes {};
    XImage* image = nullptr;

    XSync (display, False);

    if (window != 0 && XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable)
        image = XGetImage (display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height,
                           AllPlanes, ZPixmap);

    if (image == nullptr)
    {
        putWord (out, 0);
        putWord (out, 0);
        return out;
    }

    out.reserve (8 + (size_t) attributes.width * (size_t) attributes.height * 4);
    putWord (out, (std::uint32_t) attributes.width);
    putWord (out, (std::uint32_t) attributes.height);

    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
            putWord (out, (std::uint32_t) XGetPixel (image, x, y));

    XDestroyImage (image);
    return out;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: tessaline-x-reader FOLDER\n");
        return 2;
    }

    const fs::path folder (argv[1]);
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        std::fprintf (stderr, "tessaline-x-reader: no X display\n");
        return 1;
    }

    // A window closed between the request and the reading is answered as unreadable.
    XSetErrorHandler (ignoreXError);

    while (fs::is_directory (folder) && ! fs::exists (folder / "stop"))
    {
        std::error_code error;

        for (const auto& entry : fs::directory_iterator (folder, error))
        {
            if (entry.path().extension() != ".request")
                continue;

            std::ifstream request (entry.path());
            unsigned long window = 0;
            request >> window;
            request.close();

            const auto pixels = readWindow (display, (Window) window);
            auto answer = entry.path();
            answer.replace_extension (".pixels");
            auto partial = answer;
            partial.replace_extension (".partial");

            {
                std::ofstream out (partial, std::ios::binary);
                out.write (pixels.data(), (std::streamsize) pixels.size());
            }

            fs::remove (entry.path(), error);
            fs::rename (partial, answer, error);
        }

        std::this_thread::sleep_for (pollInterval);
    }

    XCloseDisplay (display);
    return 0;
}
