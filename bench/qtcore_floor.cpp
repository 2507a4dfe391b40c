// The start-up floor of any program on QtCore: it loads QtCore and its libraries, asks it for its
// version, and ends. plarion-bench races plarion-cli's start-up against it.

#include <QtGlobal>

int main()
{
    return qVersion() != nullptr ? 0 : 1;
}
