#pragma once
// Folder and provider names become parts of paths ("Kesto.Folders/" + name,
// "Kesto." + name + ".ngl"), so a name that could leave the data directory or
// that the file system cannot hold is refused when it is entered: one with
// "/", a NUL or another control character, or "." and "..".

#include <string_view>

bool isUsableItemName(std::string_view name);

// The text of the box that refuses such a name.
inline constexpr std::string_view kUnusableNameText =
    "Nome non valido: non puo' contenere '/' ne' caratteri di controllo, ne' essere '.' o '..'.";
