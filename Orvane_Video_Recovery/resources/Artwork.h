#pragma once
#include <QSize>
#include <QString>

// Where each bitmap id's artwork lies in the Qt resources, and its size in device-independent pixels.
struct ArtworkEntry {
    int id;
    const char* resourcePath;
    QSize size;
};

const ArtworkEntry* FindArtwork(int id);
