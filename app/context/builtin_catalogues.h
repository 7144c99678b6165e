#pragma once

namespace rhv::app {

// Plugs the effect families whose defaults live above the effect catalogue (stylize, texture,
// lens, Post FX, Particle System, backdrops, music visualization, captions) into MakeEffect. Safe
// to call more than once and from any thread; true when every type of the effect table then has
// its parameters.
bool RegisterBuiltinCatalogues();

}  // namespace rhv::app
