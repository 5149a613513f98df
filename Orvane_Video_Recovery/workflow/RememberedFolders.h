#pragma once
// The folders the file dialogs start in, kept in the profile settings beside the recent-file
// list: the folder of the last source, and the folder of the last successful save.
#include <QString>

QString LastSourceFolder();
void RememberSourceFolder(const QString& sourcePath);

QString LastDestinationFolder();
void RememberDestinationFolder(const QString& savedPath);
