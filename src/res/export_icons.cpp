// Build tool: writes icon 128's pictures as PNG files for the desktop.
#include <QImage>
#include <cstdio>
#include <string>

#include "res/resource.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    for (int size : {16, 32}) {
        const std::string path = std::string(argv[1]) + "/tovela-" + std::to_string(size) + ".png";
        if (!IconPicture(size).save(QString::fromStdString(path), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
