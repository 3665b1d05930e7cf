#pragma once
// Cursor pictures for the software cursor, which draws with a colour key (white) rather than
// alpha: a picture file is turned into a surface texture whose transparent pixels are the key
// (TSurfaceTexture::CursorFromPixels).

#include <memory>

class TSurfaceTexture;

// Loads the PNG `name` through the file layer; null (with a log line) when it cannot be read
// or no display device stands.
std::shared_ptr<TSurfaceTexture> LoadCursorImage(const char* name);
