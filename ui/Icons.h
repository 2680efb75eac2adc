#pragma once
// Icons of our resources by id, and the system's message icons.
#include <QIcon>

QIcon resourceIcon(int id);   // null icon when the resource is missing
enum class SystemIcon { Question, Warning, Information, Error };
QIcon systemIcon(SystemIcon kind);
