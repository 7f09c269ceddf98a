#pragma once

#include "engine/scene/Scene.h"

// The scene the boot screen puts on top of itself.
engine::RefPtr<engine::Scene> createNextScene();
