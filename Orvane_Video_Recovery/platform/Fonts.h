#pragma once
#include <QFont>
#include <QString>

namespace platform {

// The face of the pages and the status bar, which every other text of the program wears too.
QString PageFace();

// A font whose cell (ascent + descent) is `cellHeight` pixels, as the desktop's font requests
// with a positive height make them: of the whole pixel sizes, the one whose cell comes nearest.
// Weight on the 100..900 scale (400 normal).
QFont FontByCellHeight(const QString& face, int cellHeight, int weight = 400);

// The font the progress dialog's texts wear: the templates' 8 points, in the pages' face.
QFont DialogFont();

// The dialog templates' own font ("MS Shell Dlg", 8 points, or the closest the system has), whose
// metrics make the dialog units, so the dialogs keep the pixel sizes their pictures are drawn for.
// The about box wears it too: its picture and its controls' heights are drawn for it.
QFont DialogTemplateFont();

// Makes the pages' face the application's font, at the size the system gives it: menus,
// tooltips, message boxes and the file dialogs then wear it, as the pages do.
void UsePageFaceEverywhere();

}  // namespace platform
