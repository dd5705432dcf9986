#include "program/Program.h"

int main(int argc, char** argv)
{
    return pykora::RunPykora(argc, argv);
}
