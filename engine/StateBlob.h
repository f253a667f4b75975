#pragma once

#include "PresetTree.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

// Reading state blobs from host projects and preset files, which are outside input.
// The blob is JUCE's binary value-tree stream. JUCE's own ValueTree::readFromStream takes every
// count and size in the bytes on trust, builds names and strings from bytes that need not be
// UTF-8, and inserts property names in quadratic time. This reader parses the same format once,
// by the same rules, and builds the tree itself: every count is checked against the bytes that
// remain and against the limits below before anything is allocated, so reading n bytes costs
// time and memory in proportion to n.
//
// Every juce::Identifier lives in JUCE's process-wide pool until a collection, at most every
// 30 s, finds it unused; a blob that made one per name would leave thousands behind it, refused
// or not, and slow every later restore. So the reader makes none: it compares each name's bytes
// with the names below, which exist already, and leaves out what carries another name (see
// read). Reading a blob changes nothing outside the tree it returns.
namespace StateBlob
{
// The names of a state: the root's type, its children's type and their two properties, and
// the root's "path" of the preset loaded last, which the preset library names.
inline const juce::Identifier stateType{ "Parameters" };
inline const juce::Identifier parameterType{ "PARAM" };
inline const juce::Identifier idProperty{ "id" };
inline const juce::Identifier valueProperty{ "value" };
inline const juce::Identifier& pathProperty = velmora::statePathProperty;

// A real state is a few hundred bytes (a long preset path adds a few kilobytes); anything this
// large is not a state, and the limit bounds the time and memory of the other checks.
inline constexpr size_t maximumBlobBytes = 1024 * 1024;

// Levels of trees and of arrays together. The plug-in writes two; the reader recurses once per
// level, so this also bounds its stack.
inline constexpr int maximumNestingDepth = 64;

// A real state has 17 trees (the root and one per parameter).
inline constexpr int maximumTrees = 4096;

// A real tree has at most two. Inserting a name scans the tree's names, so this cap keeps that
// scan short and the cost of all inserts linear in the number of properties.
inline constexpr int maximumPropertiesPerTree = 64;

// A real state has 33. The cap bounds the work on properties that are read and left out.
inline constexpr int maximumProperties = 4096;

// A real state has no arrays. Each element is a var of 16 bytes or more, made from as little as
// one byte of input.
inline constexpr int maximumArrayElements = 65536;

// What read left out of a blob it accepted.
struct LeftOut
{
    // The root's "path" was text that is not UTF-8. It only names the preset for the display,
    // so the parameters are taken and the state names no preset.
    bool path = false;
};

// The tree in the bytes, or an invalid tree when they are refused. Whatever carries a name
// other than the five above is left out of the tree: a property with its value, a child with
// everything below it; a root of another type is read as a "Parameters" tree. Such a blob
// comes from elsewhere or from a later version, and the plug-in reads nothing else: the
// container binds "id" and "value" of the root's children, the preset bar reads "path". Names
// are checked all the same (strict UTF-8) and count toward the limits.
juce::ValueTree read (const void* data, size_t numBytes, LeftOut* leftOut = nullptr);
} // namespace StateBlob
