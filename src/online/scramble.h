#pragma once

// A reversible scrambling of text into hexadecimal digits. It keeps a stored download address
// from being read at a glance; it is no protection.

#include <QString>
#include <QtGlobal>

// The start value of every scrambling in the program; values stored by one build are readable
// only by builds with the same start value, multiplier and addend.
inline constexpr quint16 ScrambleSeed = 0x5A3C;

// `text`'s UTF-8 bytes, each XORed with the high byte of a 16-bit state that then advances by the
// scrambled byte, as two upper-case hexadecimal digits per byte.
QString ScrambleHex(const QString& text, quint16 seed);

// The inverse of ScrambleHex. Reads pairs of hexadecimal digits in either case, ignoring a single
// digit left at the end; empty when a pair is not hexadecimal.
QString UnscrambleHex(const QString& hex, quint16 seed);
