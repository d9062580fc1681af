#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "drawing/DrawingKind.h"

// Every drawing type, in the order the programs offer them; the first is the
// default.
std::span<const TDrawingKind* const> DrawingKinds();

// The types the window program offers, in the same order.
std::vector<const TDrawingKind*> WindowDrawingKinds();

// The type of that name, in any case (SameName), or nullptr.
const TDrawingKind* FindDrawingKind(std::string_view name);

// The type object is one of, or nullptr.
const TDrawingKind* KindOf(const Draw_Object& object);
