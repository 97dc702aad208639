/*
 * Builds the application from the command-line arguments and exits with whatever run() returns.
 */
#include "app/Application.h"

int main(int argc, char** argv)
{
    app::Application application(argc, argv);
    return application.run();
}
