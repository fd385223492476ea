// Saves the whole X screen (or a rectangle of it) as a PNG: x11shot FILE.png [x y w h].
// The display is the one in $DISPLAY.
#include <QGuiApplication>
#include <QImage>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    // argc counts the program's own name: 2 is the file alone, 6 the file and all four numbers.
    if (argc != 2 && argc != 6) {
        std::fprintf(stderr, "usage: x11shot FILE.png [x y width height]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x11shot: cannot open the display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    int x = 0, y = 0, w = attributes.width, h = attributes.height;
    if (argc == 6) {
        x = std::atoi(argv[2]), y = std::atoi(argv[3]);
        w = std::atoi(argv[4]), h = std::atoi(argv[5]);
    }
    // An image of the root window includes the windows visible on top of it.
    XImage* image = XGetImage(display, root, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image) {
        std::fprintf(stderr, "x11shot: cannot read the screen\n");
        return 1;
    }
    QImage out(w, h, QImage::Format_RGB32);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            // Counted from the rectangle's corner, not the screen's: with x = 100, col 0 is screen
            // column 100.
            const unsigned long p = XGetPixel(image, col, row);
            // Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0x336699
            // gives 51, 102, 153.
            out.setPixel(col, row, qRgb(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)));
        }
    XDestroyImage(image);
    XCloseDisplay(display);
    // The QImage holds its own pixels, so it outlives the X image and the connection.
    return out.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
