// window_screenshot [--about] <sorvane.exe> <out.bmp>: starts the window at
// its defaults (with --about, its about panel shown) and saves a picture of
// its client area as a 24-bit BMP.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ui_win32/control_ids.h"
#include "window_driver.h"

// Drives the program through WindowDriver, copies the window's client area from the screen into a
// memory bitmap, and writes that bitmap out behind two BMP headers. Exit status: 2 for wrong
// arguments, 3 when the window did not start, 4 when the output stream failed, else 0.
int main(int argc, char** argv)
{
    const bool about = argc == 4 && std::string(argv[1]) == "--about";
    if (argc != (about ? 4 : 3)) {
        std::fputs("usage: window_screenshot [--about] <sorvane.exe> <out.bmp>\n", stderr);
        return 2;
    }
    // Counted from the end, so the same indexes serve with and without the option.
    const char* program = argv[argc - 2];
    const char* output = argv[argc - 1];
    sorvane::testing::WindowDriver driver;
    if (!driver.start(program))
        return 3;
    if (about)
        driver.click(sorvane::win32ui::kAboutLink);
    HWND window = driver.window();
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    ::Sleep(500); // the window's own thread paints

    RECT client;
    ::GetClientRect(window, &client);
    // The copy reads from the screen's DC, so the client area's corner is needed in screen
    // coordinates.
    POINT origin{0, 0};
    ::ClientToScreen(window, &origin);
    const int width = client.right;
    const int height = client.bottom;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A positive height makes the rows bottom-up, the order a BMP file with this header has, so
    // the bits can be written unchanged.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    ::GdiFlush();

    // Rows are padded to a multiple of 4 bytes: a width of 101 gives 303 bytes, rounded up to 304.
    const auto stride = static_cast<std::size_t>((width * 3 + 3) & ~3);
    const auto size = stride * static_cast<std::size_t>(height);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    // Pixels follow both headers directly: 14 + 40 = 54 bytes.
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = static_cast<DWORD>(file.bfOffBits + size);
    std::ofstream out(output, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    out.write(static_cast<const char*>(bits), static_cast<std::streamsize>(size));

    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    driver.close();
    return out ? 0 : 4;
}
