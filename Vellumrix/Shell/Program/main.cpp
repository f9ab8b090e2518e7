/*
 * Hands the command line to VellumrixApp::run and exits with its result.
 */
#include "Vellumrix/Shell/VellumrixApp.h"

int main(int argc, char** argv) { return vx::shell::VellumrixApp::run(argc, argv); }
