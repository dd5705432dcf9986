#pragma once

#include <QString>
#include <QStringList>

namespace pykora {

// The whole program: 1 when another copy was running, else 0.
int RunPykora(int argc, char** argv);

// Name, version, desktop entry and window icon of the application object.
void SetUpApplication();

// The widget style and the substitutes for the Japanese Windows fonts the layout names.
void ApplyLook();
// The name under which the font database knows the first installed family of the names
// given (one family's names in several languages), or empty when none is installed.
QString InstalledFamily(const QStringList& names);

// The fonts that stand in for the layout's fixed and proportional faces, best first.
QStringList FixedFaceChoices();
QStringList ProportionalFaceChoices();
// Installs Qt's own Japanese texts in the application; false when they were not found.
bool LoadQtTranslation();

}  // namespace pykora
