/*
 * Builds a collider's Bullet shape from its dimensions and the absolute value of its scale,
 * replacing the previous one. Unusable mesh data leaves the entry without a shape. The owner must
 * be set beforehand, because a mesh becomes a hull or a triangle mesh depending on whether its
 * body is dynamic.
 */
#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/log/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/SphereCollider.h"

namespace platform {

using detail::ToBt;

void PhysicsWorld::Impl::BuildShape(ColliderEntry& e) {
  // Released in order of dependence: a triangle mesh shape points into meshArray, which points
  // into the mesh.
  e.shape.reset();
  e.meshArray.reset();
  e.mesh.reset();
  const Collider& c = *e.collider;
  const glm::vec3 s = glm::abs(e.scale);
  switch (c.shape()) {
    case ColliderShape::Box: {
      const auto& box = static_cast<const BoxCollider&>(c);
      const glm::vec3 half = glm::max(glm::abs(box.size()) * s * 0.5f, glm::vec3(1e-4f));
      auto shape = std::make_unique<btBoxShape>(ToBt(half));
      // A thin box gets a thinner margin: a smallest half extent of 0.1 gives 0.025, and from 0.16
      // up it is 0.04.
      shape->setMargin(std::min(0.04f, 0.25f * std::min({half.x, half.y, half.z})));
      e.shape = std::move(shape);
      break;
    }
    case ColliderShape::Sphere: {
      const auto& sphere = static_cast<const SphereCollider&>(c);
      const float r = std::max(std::abs(sphere.radius()) * detail::MaxAbsComponent(s), 1e-4f);
      e.shape = std::make_unique<btSphereShape>(r);
      break;
    }
    case ColliderShape::Capsule: {
      const auto& capsule = static_cast<const CapsuleCollider&>(c);
      const int axis = capsule.direction();
      float radial = 0.0f;
      // The radius follows the larger scale of the two axes across the capsule.
      for (int i = 0; i < 3; ++i)
        if (i != axis) radial = std::max(radial, s[i]);
      const float r = std::max(std::abs(capsule.radius()) * radial, 1e-4f);
      // Bullet's height leaves out the round caps. Radius 0.5 and height 2 along y at scale
      // (1,2,1) give 4 - 1 = 3; a height below the diameter gives 0, a sphere.
      const float h = std::max(std::abs(capsule.height()) * s[axis] - 2.0f * r, 0.0f);
      if (axis == 0)
        e.shape = std::make_unique<btCapsuleShapeX>(r, h);
      else if (axis == 2)
        e.shape = std::make_unique<btCapsuleShapeZ>(r, h);
      else
        e.shape = std::make_unique<btCapsuleShape>(r, h);
      break;
    }
    case ColliderShape::Mesh: {
      const auto& meshCollider = static_cast<const MeshCollider&>(c);
      std::shared_ptr<const CollisionMesh> mesh = meshCollider.mesh();
      if (!mesh || mesh->triangleCount() == 0 || mesh->positions.empty()) break;
      // Bullet does not check indices and would read past the vertices.
      for (std::uint32_t i : mesh->indices)
        if (i >= mesh->positions.size()) {
          log::Warning("MeshCollider on '{}': triangle index {} is out of range",
                       c.gameObject().name(), i);
          return;
        }
      // Bullet's triangle mesh shape is not meant for moving dynamic bodies, so theirs becomes a
      // hull even when convex is off.
      const bool convex = meshCollider.convex() || detail::IsDynamic(e);
      auto* positions = const_cast<btScalar*>(&mesh->positions[0].x);
      if (convex) {
        auto hull = std::make_unique<btConvexHullShape>(
            positions, static_cast<int>(mesh->positions.size()), sizeof(glm::vec3));
        hull->setMargin(0.01f);
        hull->setLocalScaling(ToBt(s));
        e.shape = std::move(hull);
      } else {
        // Bullet keeps pointers to these arrays and copies nothing, so the entry must hold both
        // meshArray and mesh as long as the shape.
        e.meshArray = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(mesh->triangleCount()),
            reinterpret_cast<int*>(const_cast<std::uint32_t*>(mesh->indices.data())),
            static_cast<int>(3 * sizeof(std::uint32_t)), static_cast<int>(mesh->positions.size()),
            positions, static_cast<int>(sizeof(glm::vec3)));
        auto bvh = std::make_unique<btBvhTriangleMeshShape>(e.meshArray.get(), true);
        bvh->setLocalScaling(ToBt(s));
        e.shape = std::move(bvh);
      }
      e.mesh = std::move(mesh);
      break;
    }
  }
}

}  // namespace platform
