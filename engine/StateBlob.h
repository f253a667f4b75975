#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

// Reading state blobs from host projects and preset files, which are outside input.
// The blob is JUCE's binary value-tree stream. JUCE's own ValueTree::readFromStream takes every
// count and size in the bytes on trust, builds names and strings from bytes that need not be
// UTF-8, and inserts property names in quadratic time. This reader parses the same format once,
// by the same rules, and builds the tree itself: every count is checked against the bytes that
// remain and against the limits below before anything is allocated, so reading n bytes costs
// time and memory in proportion to n.
namespace StateBlob
{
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

// Every distinct name is also inserted into JUCE's global pool of identifiers, a sorted array
// whose insert moves its tail: a cap on all properties keeps that cost bounded per blob.
inline constexpr int maximumProperties = 4096;

// A real state has no arrays. Each element is a var of 16 bytes or more, made from as little as
// one byte of input.
inline constexpr int maximumArrayElements = 65536;

// The tree in the bytes, or an invalid tree when they are refused.
juce::ValueTree read (const void* data, size_t numBytes);
} // namespace StateBlob
