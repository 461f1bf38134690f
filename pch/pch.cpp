// Only here so that the precompiled-header targets have something to build.
