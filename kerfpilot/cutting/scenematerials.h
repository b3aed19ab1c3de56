#pragma once
// The surface materials of the machine scene's lit models.

#include <array>

struct SceneMaterial {
    std::array<float, 4> Ambient;
    std::array<float, 4> Diffuse;
    std::array<float, 4> Specular;
    float ShininessFactor;  // of GL's largest shininess, 128

    float Shininess() const { return ShininessFactor * 128.0f; }
};

constexpr int kMaterialCount = 25;

// The machine body uses entry 0, the gripper carriage 5, the saw unit 14, the boards 1.
const std::array<SceneMaterial, kMaterialCount>& MaterialTable();
