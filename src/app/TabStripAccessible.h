#pragma once

// What a screen reader is told of the tab control's strip: a list of page tabs, each named by its
// caption, the current one selected (the stock strip marks it focused only, which reads as no
// selection), each pressed to show its page.
namespace TabStripAccessible {

// Makes the strips of every TabControl speak so; once for the program, before they are read.
void install();

} // namespace TabStripAccessible
