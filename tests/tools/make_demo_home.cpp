// Writes a demo home folder: a Messages database and a Contacts store holding a
// lifelike, deterministic set of group chats.
#include "fixtures/DemoHome.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <home-folder>\n", argv[0]);
        return 2;
    }
    try {
        fixtures::writeDemoHome(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_demo_home: %s\n", error.what());
        return 1;
    }
    std::printf("Demo home folder written to %s\n", argv[1]);
    return 0;
}
