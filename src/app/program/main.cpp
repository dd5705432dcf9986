// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/Program.h"

int main(int argc, char** argv)
{
    // Hands the command line to RunPykora and exits with its result.
    return pykora::RunPykora(argc, argv);
}
