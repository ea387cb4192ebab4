/*
 * Process entry point: runApplication() supplies the exit code.
 */
#include "Application.h"

int main(int argc, char *argv[])
{
    return quillmere::runApplication(argc, argv);
}
