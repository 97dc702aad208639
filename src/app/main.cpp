#include "app/Application.h"

int main(int argc, char** argv)
{
    app::Application application(argc, argv);
    application.run();
    return 0;
}
