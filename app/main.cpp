/*
 * Hands the process arguments to KioskMain and returns its exit code.
 */
#include "app/kiosk_app.h"

int main(int argc, char** argv) { return app::KioskMain(argc, argv); }
