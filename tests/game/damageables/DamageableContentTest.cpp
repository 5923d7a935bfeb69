/*
 * Checks how content reaches the obstacles: the registry must know the listed types with their
 * kinds and fields, and a template must fill such fields on real components. Both rest on the
 * ObstacleWorld constructor, which registers the types and points the resources at the fixture
 * folder before a test body runs. The template test instantiates one tree and compares plain
 * values, rows, references and a shared settings asset, and the last test loads a broken template
 * to inspect the error text.
 */
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/damageables/BarrelTNT.h"
#include "game/damageables/Container.h"
#include "game/damageables/PhaseGate.h"
#include "game/damageables/Stone.h"
#include "game/damageables/Tank.h"
#include "platform/content/ContentError.h"
#include "platform/content/TypeRegistry.h"
#include "tests/game/damageables/ObstacleWorld.h"

namespace tarvo::Vantor::Gameplay::testing {
namespace {

using platform::content::TypeKind;
using platform::content::TypeRegistry;
using Type = Gameplay::DamageableType;

struct RegisteredCase {
  std::string fullName;
  friend void PrintTo(const RegisteredCase& c, std::ostream* os) { *os << c.fullName; }
  TypeKind kind;
  std::vector<std::string> fields;  // a selection, base fields included
};

class RegisteredTypeTest : public ObstacleWorld,
                           public ::testing::WithParamInterface<RegisteredCase> {};

TEST_P(RegisteredTypeTest, IsKnownByItsFullNameWithItsFields) {
  const auto* info = TypeRegistry::Global().Find(GetParam().fullName);
  // Fatal because info is dereferenced below. A missing field is only noted, and the loop goes on
  // to the next name.
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->kind, GetParam().kind);
  // Inherited fields must be found through the derived type as well: the BarrelTNT row lists
  // settings and rb, which come from DamageableBase.
  for (const std::string& field : GetParam().fields)
    EXPECT_NE(info->FindField(field), nullptr) << field;
}

INSTANTIATE_TEST_SUITE_P(
    Types, RegisteredTypeTest,
    ::testing::Values(
        RegisteredCase{"tarvo.Vantor.Gameplay.DamageableBase.Settings",
                       TypeKind::Record,
                       {"hp", "destroyDuration"}},
        RegisteredCase{"tarvo.Vantor.Gameplay.DamageableBase",
                       TypeKind::Component,
                       {"settings", "destroyableCollider", "rb"}},
        RegisteredCase{"tarvo.Vantor.Gameplay.BarrelTNT",
                       TypeKind::Component,
                       {"settings", "rb", "explosionRadius", "explosionLayer",
                        "effectedDamageableTypes", "explosionForces"}},
        RegisteredCase{"tarvo.Vantor.Gameplay.BarrelTNT.ExplosionForceHolder",
                       TypeKind::Record,
                       {"type", "explosionDamage", "explosionForce", "explosionSpinForce"}},
        RegisteredCase{"tarvo.Vantor.Gameplay.Container",
                       TypeKind::Component,
                       {"destroyableCollider", "model", "fragmentRoot", "leftRigidbodies",
                        "rightRigidbodies", "leftCollider", "rightCollider", "shatteringSettings"}},
        RegisteredCase{"tarvo.Vantor.Gameplay.Stone",
                       TypeKind::Component,
                       {"modelHolder", "useRandomRotation", "randomYRotations", "onePieceModels",
                        "fragment", "shatteringSettings"}},
        RegisteredCase{
            "tarvo.Vantor.Gameplay.PhaseGate",
            TypeKind::Component,
            {"alarmParent", "enemyAnimators", "onePieceModels", "fragments", "shatteringSettings"}},
        RegisteredCase{"tarvo.Vantor.Gameplay.Fragment", TypeKind::Record, {"root", "rigidbodies"}},
        RegisteredCase{
            "tarvo.Vantor.Gameplay.ShatteringSettings",
            TypeKind::Settings,
            {"forcePower", "forceDirectionMinX", "forceDirectionMaxX", "forceDirectionMinY",
             "forceDirectionMaxY", "forceDirectionMinZ", "forceDirectionMaxZ", "spinPower"}},
        RegisteredCase{"tarvo.Vantor.Gameplay.Tank",
                       TypeKind::Component,
                       {"topPartToRotate", "rotationSpeed", "minimumPlayerDistanceToStartRotating",
                        "blowUpForce", "blowUpSpinForce", "tankModel", "damagedTankModel",
                        "damagedTankRigidbodies", "burnMarks"}},
        RegisteredCase{"tarvo.Vantor.Gameplay.DamageableType", TypeKind::Enum, {}}),
    [](const ::testing::TestParamInfo<RegisteredCase>& info) {
      // gtest accepts only letters, digits and underscores in these names, so the prefix is cut
      // and the dots dropped: one row becomes BarrelTNTExplosionForceHolder. The cut goes by
      // length alone, so every fullName in the table must start with this prefix.
      std::string name = info.param.fullName.substr(std::string("tarvo.Vantor.Gameplay.").size());
      std::erase(name, '.');
      return name;
    });

TEST_F(ObstacleWorld, BaseCannotBeMadeFromContent) {
  // RegisteredTypeTest finds this type in the registry, so null means known but not creatable. The
  // Stone line below is the control, showing that the same call does create a concrete obstacle.
  EXPECT_EQ(TypeRegistry::Global().CreateComponent("tarvo.Vantor.Gameplay.DamageableBase"),
            nullptr);
  EXPECT_NE(TypeRegistry::Global().CreateComponent("tarvo.Vantor.Gameplay.Stone"), nullptr);
}

TEST_F(ObstacleWorld, ObstaclesReadTheirFieldsFromATemplate) {
  Player();
  platform::GameObject& root = platform::content::Resources::Get().Instantiate("Obstacles");
  // Paths are relative to the instantiated root. A fatal ASSERT_NE cannot be used in a lambda that
  // returns a reference, because it leaves with a plain return, so a wrong path is named through
  // EXPECT_NE.
  auto find = [&](const char* path) -> platform::GameObject& {
    platform::Transform* t = root.transform().Find(path);
    EXPECT_NE(t, nullptr) << path;
    return t->gameObject();
  };

  auto* barrel = find("Barrel").GetComponent<BarrelTNT>();
  ASSERT_NE(barrel, nullptr);
  EXPECT_EQ(barrel->settings.HP(), 2);
  EXPECT_EQ(barrel->settings.DestroyDuration(), 1.5f);
  // The settings hold the authored value and CurrentHP() the running one. No frame has run since
  // Instantiate, so the start value must already be in place when that call returns.
  EXPECT_EQ(barrel->CurrentHP(), 2);
  // Compared by address with the component inside this instance, so the reference must lead to the
  // copy's own parts and not to the template's.
  EXPECT_EQ(barrel->destroyableCollider.Get(), find("Barrel").GetComponent<platform::Collider>());
  EXPECT_EQ(barrel->rb.Get(), find("Barrel").GetComponent<platform::Rigidbody>());
  EXPECT_EQ(barrel->explosionRadius, 4.0f);
  EXPECT_EQ(barrel->explosionLayer, platform::LayerBit(9) | platform::LayerBit(17));
  EXPECT_EQ(barrel->effectedDamageableTypes,
            (std::vector<Type>{Type::Stone, Type::BarrelTNT, Type::CubicTNT, Type::Tank}));
  ASSERT_EQ(barrel->explosionForces.size(), 2u);
  EXPECT_EQ(barrel->explosionForces[0].Type(), Type::Stone);
  EXPECT_EQ(barrel->explosionForces[0].ExplosionDamage(), 2);
  EXPECT_EQ(barrel->explosionForces[0].ExplosionForce(), 6.0f);
  EXPECT_EQ(barrel->explosionForces[0].ExplosionSpinForce(), 3.0f);
  EXPECT_EQ(barrel->explosionForces[1].Type(), Type::Tank);
  // The fallback values 1 and 0 differ from the first row's 2 and 6, so numbers carried over from
  // that row would show up here.
  EXPECT_EQ(barrel->explosionForces[1].ExplosionDamage(), 1) << "row defaults";
  EXPECT_EQ(barrel->explosionForces[1].ExplosionForce(), 0.0f);

  auto* stone = find("Stone").GetComponent<Stone>();
  ASSERT_NE(stone, nullptr);
  EXPECT_EQ(stone->settings.HP(), 1) << "settings defaults";
  EXPECT_EQ(stone->settings.DestroyDuration(), 3.0f);
  EXPECT_EQ(stone->SelectedOnePieceModel(), &find("Stone/Holder/Rock"));
  EXPECT_EQ(stone->fragment.Root(), &find("Stone/Fragments"));
  ASSERT_EQ(stone->fragment.Rigidbodies().size(), 1u);
  ASSERT_NE(stone->shatteringSettings, nullptr);
  EXPECT_EQ(stone->shatteringSettings->ForcePower(), 2.5f);
  EXPECT_EQ(stone->shatteringSettings->ForceDirectionMinY(), 0.2f);
  EXPECT_EQ(stone->shatteringSettings->ForceDirectionMaxZ(), 0.75f);
  EXPECT_EQ(stone->shatteringSettings->SpinPower(), 45.0f);

  auto* container = find("Container").GetComponent<Container>();
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->settings.HP(), 3);
  EXPECT_EQ(container->model.Get(), &find("Container/Model"));
  // Refers to the half's GameObject and not to a Collider, whatever the name suggests;
  // destroyableCollider above is compared with a component instead.
  EXPECT_EQ(container->leftCollider.Get(), &find("Container/Left Half"));
  EXPECT_EQ(container->rightRigidbodies.size(), 1u);
  // Compares pointers, not values: a change made through one obstacle's settings would reach the
  // other too.
  EXPECT_EQ(container->shatteringSettings, stone->shatteringSettings) << "one shared asset";

  auto* gate = find("Gate").GetComponent<PhaseGate>();
  ASSERT_NE(gate, nullptr);
  EXPECT_FALSE(find("Gate/Alarms").activeSelf()) << "alarms start off";
  EXPECT_EQ(gate->enemyAnimators.size(), 1u);
  EXPECT_EQ(gate->fragments.size(), 1u);

  auto* tank = find("Tank").GetComponent<Tank>();
  ASSERT_NE(tank, nullptr);
  EXPECT_EQ(tank->settings.DestroyDuration(), 4.0f);
  // Held as a Transform, so it is compared with the turret's transform rather than with its
  // object.
  EXPECT_EQ(tank->topPartToRotate.Get(), &find("Tank/Hull/Turret").transform());
  EXPECT_EQ(tank->minimumPlayerDistanceToStartRotating, 15.0f);
  EXPECT_EQ(tank->blowUpSpinForce, 30.0f);
  EXPECT_EQ(tank->burnMarks.size(), 2u);
}

TEST_F(ObstacleWorld, UnknownObstacleFieldIsAContentErrorNamingIt) {
  // EXPECT_THROW would check the type alone, while catching by hand lets the text be searched for
  // both the type and the field. Loading has to be enough to raise the error, as no instance is
  // made. An exception of another type would leave this block and fail the test through gtest.
  try {
    platform::content::Resources::Get().LoadTemplate("BadStone");
    ADD_FAILURE() << "no error";
  } catch (const platform::content::ContentError& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("tarvo.Vantor.Gameplay.Stone"));
    EXPECT_THAT(e.what(), ::testing::HasSubstr("hitPoints"));
  }
}

}  // namespace
}  // namespace tarvo::Vantor::Gameplay::testing
