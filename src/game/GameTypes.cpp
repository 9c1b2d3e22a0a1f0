#include "game/GameTypes.h"

#include "game/chains/FakeChainManager.h"
#include "game/feedback/CameraVolume.h"
#include "game/feedback/EffectsManager.h"
#include "game/feedback/SoundsManager.h"
#include "game/flow/GameController.h"
#include "game/flow/Level.h"
#include "game/flow/LevelManager.h"
#include "game/flow/TutorialManager.h"
#include "game/flow/loader.h"
#include "game/objects/EndPoint.h"
#include "game/objects/Handle.h"
#include "game/objects/Obstacle.h"
#include "game/objects/Pillar.h"
#include "game/objects/Raycaster.h"
#include "game/puzzle/ColorBase.h"
#include "game/puzzle/LineCollider.h"
#include "game/shapes/InputManager.h"
#include "game/shapes/ShapeObject.h"

namespace tether::game {

void RegisterGameTypes(TypeRegistry& registry) {
    registry.Add<GameController>();
    registry.Add<LevelManager>();
    registry.Add<Level>();
    registry.Add<TutorialManager>();
    registry.Add<EnvironmentManager>();
    registry.Add<loader>();
    registry.Add<SoundsManager>();
    registry.Add<InputManager>();
    registry.Add<HolderObject>();
    registry.Add<ScoreCounter>();
    registry.Add<ShapeObject>();
    registry.Add<FakeChainManager>();
    registry.Add<ColorBase>();
    registry.Add<LineCollider>();
    registry.Add<Pillar>();
    registry.Add<Obstacle>();
    registry.Add<EndPoint>();
    registry.Add<Handle>();
    registry.Add<Raycaster>();
    registry.Add<EffectsManager>();
    registry.Add<CameraVolume>();
}

}  // namespace tether::game
