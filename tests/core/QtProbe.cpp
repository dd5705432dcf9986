// SPDX-License-Identifier: GPL-3.0-or-later
// Must not compile: the core has no Qt on its include path.
#include <QString>

int probe()
{
    return QString().size();
}
