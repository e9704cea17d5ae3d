#include <cstdio>

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    std::fprintf(stderr, "kzfc: the command line driver is not built yet\n");
    return 1;
}
