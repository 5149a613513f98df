#pragma once
// The folders the file dialogs start in, kept in the profile settings beside the recent-file
// list: the folder of the last source, and the folder the last destination was chosen in.
#include <QString>

QString LastSourceFolder();
void RememberSourceFolder(const QString& sourcePath);

QString LastDestinationFolder();
void RememberDestinationFolder(const QString& destinationPath);
