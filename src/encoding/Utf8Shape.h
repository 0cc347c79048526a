#pragma once

#include "VectorInstructions.h"

#include <QtGlobal>

/// True when the `length` bytes at `bytes` have the shape of UTF-8: every
/// byte from 0x80 on is a lead byte of 0xC0..0xFD followed by as many
/// continuation bytes (0x80..0xBF) as it announces (1 to 5), or one of those
/// continuation bytes. Only the shape is checked, not overlong forms or the
/// range of code points. A character cut off by the end passes, because a
/// sample may end anywhere in a file. Every choice of `instructions` gives
/// the same answer.
bool looksLikeUtf8(const uchar *bytes, quint32 length,
                   VectorInstructions instructions = VectorInstructions::Widest);
