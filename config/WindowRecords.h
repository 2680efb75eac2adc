#pragma once
// The window placement and font records that Kesto.cfg stores, member by
// member in the order the file holds them, so that the file keeps its layout
// byte for byte and the user interface maps them one to one.

#include <cstdint>

struct WindowPoint {
    int32_t x = 0;
    int32_t y = 0;
};

struct WindowRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The length member is not stored in the file; 0 means "no placement known",
// and a placement read from the file or taken from the window has 44.
struct WindowPlacement {
    static constexpr uint32_t kAppliedLength = 44;
    uint32_t length = 0;
    uint32_t flags = 0;
    uint32_t showCmd = 0;
    WindowPoint ptMinPosition;
    WindowPoint ptMaxPosition;
    WindowRect rcNormalPosition;
};

struct LogFont {
    static constexpr int kFaceNameSize = 32;   // 31 characters and the terminator
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    char lfFaceName[kFaceNameSize] = {};
};
