/*
 * Turns a Mesh into glTF 2.0 bytes and back by way of a tinygltf model. Writing gathers the vertex
 * arrays and one index list per non-empty submesh into a single buffer, encodes that in memory,
 * then reaches the target path through a temporary file and a rename. Reading parses the bytes
 * with file access switched off, checks each accessor it uses against its buffer, and rebuilds the
 * submeshes. Both directions depend on the same "subMeshCount" and "submesh" extras, so a change
 * to one needs the matching change in the other.
 */
#include "platform/render/Glb.h"

#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include <tiny_gltf.h>

#include "platform/content/Json.h"
#include "platform/core/MathUtil.h"

namespace platform {
namespace {

std::string Where(const std::filesystem::path& file) {
  return file.string() + ": ";
}

// Appends the bytes to buffer 0, which the caller must have created, and returns the index of the
// new view.
int AddView(tinygltf::Model& model, const void* bytes, std::size_t size, int target) {
  auto& data = model.buffers[0].data;
  // Starts each view on a 4-byte boundary, as float and 32-bit index data need: a buffer of 10
  // bytes is padded to 12 before the view begins.
  while (data.size() % 4 != 0)
    data.push_back(0);
  tinygltf::BufferView view;
  view.buffer = 0;
  // Taken after the padding and before the insert, so it is exactly where the new bytes land.
  view.byteOffset = data.size();
  view.byteLength = size;
  view.target = target;
  const auto* p = static_cast<const unsigned char*>(bytes);
  data.insert(data.end(), p, p + size);
  model.bufferViews.push_back(view);
  return static_cast<int>(model.bufferViews.size()) - 1;
}

int AddAccessor(tinygltf::Model& model, int view, int componentType, int type, std::size_t count) {
  tinygltf::Accessor a;
  a.bufferView = view;
  // Each view holds one tightly packed array, so its accessor starts at the view's first byte.
  a.byteOffset = 0;
  a.componentType = componentType;
  a.type = type;
  a.count = count;
  model.accessors.push_back(a);
  return static_cast<int>(model.accessors.size()) - 1;
}

// The bytes of `count` elements of an accessor, checked against its buffer.
template <class T>
std::vector<T> ReadAccessor(const tinygltf::Model& model, int index, int componentType, int type,
                            const std::filesystem::path& file, const char* what) {
  // The indices come from the file, so accessor, view and buffer are each range-checked before
  // they are followed.
  if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size())
    throw MeshFileError(Where(file) + what + ": no such accessor");
  const auto& a = model.accessors[static_cast<std::size_t>(index)];
  // Elements are copied as raw bytes with no conversion, so the stored type has to be the one T
  // stands for.
  if (a.componentType != componentType || a.type != type)
    throw MeshFileError(Where(file) + what + ": unsupported element type");
  if (a.sparse.isSparse) throw MeshFileError(Where(file) + what + ": sparse data is not supported");
  if (a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= model.bufferViews.size())
    throw MeshFileError(Where(file) + what + ": no buffer view");
  const auto& view = model.bufferViews[static_cast<std::size_t>(a.bufferView)];
  if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size())
    throw MeshFileError(Where(file) + what + ": no buffer");
  const auto& data = model.buffers[static_cast<std::size_t>(view.buffer)].data;
  // A stride of 0 means tightly packed. Interleaved data sets its own: with positions and normals
  // in turn it is 24, and element i begins at start + 24 * i.
  const std::size_t stride = view.byteStride != 0 ? view.byteStride : sizeof(T);
  const std::size_t start = view.byteOffset + a.byteOffset;
  // The last element needs only its own size, not a whole stride: three vec3 at stride 24 span 24
  // * 2 + 12 = 60 bytes. An empty accessor skips this, since count - 1 would wrap around.
  // Comparing span with what is left after start avoids a sum that could wrap.
  if (a.count > 0) {
    const std::size_t span = stride * (a.count - 1) + sizeof(T);
    if (stride < sizeof(T) || a.count > data.size() || start > data.size() ||
        span > data.size() - start || a.byteOffset + span > view.byteLength)
      throw MeshFileError(Where(file) + what + ": data runs past its buffer");
  }
  std::vector<T> out(a.count);
  // Copied with memcpy because the file's offsets need not be aligned for T.
  for (std::size_t i = 0; i < a.count; ++i)
    std::memcpy(&out[i], data.data() + start + i * stride, sizeof(T));
  return out;
}

// Falls back when the extras are absent, lack the key or hold something other than an integer, so
// files from other tools still load.
int IntExtra(const tinygltf::Value& extras, const char* key, int fallback) {
  if (!extras.IsObject() || !extras.Has(key)) return fallback;
  const auto& v = extras.Get(key);
  return v.IsInt() ? v.Get<int>() : fallback;
}

}  // namespace

void WriteGlb(const Mesh& mesh, const std::filesystem::path& file) {
  // Must come first: the bounds below start from v[0].
  if (mesh.vertexCount() == 0) throw MeshFileError(Where(file) + "the mesh has no vertices");
  tinygltf::Model model;
  model.asset.version = "2.0";
  model.asset.generator = "vantor";
  model.buffers.emplace_back();

  const auto& v = mesh.vertices();
  tinygltf::Primitive base;
  base.mode = TINYGLTF_MODE_TRIANGLES;
  const int positions = AddAccessor(
      model, AddView(model, v.data(), v.size() * sizeof(glm::vec3), TINYGLTF_TARGET_ARRAY_BUFFER),
      TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, v.size());
  // glTF requires the minimum and maximum on the POSITION accessor.
  glm::vec3 lo = v[0], hi = v[0];
  for (const auto& p : v) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  model.accessors[static_cast<std::size_t>(positions)].minValues = {lo.x, lo.y, lo.z};
  model.accessors[static_cast<std::size_t>(positions)].maxValues = {hi.x, hi.y, hi.z};
  base.attributes["POSITION"] = positions;
  // Normals are written only when there is one per vertex; otherwise the attribute is left out.
  // Texture coordinates follow the same rule.
  if (mesh.normals().size() == v.size()) {
    // glTF wants unit normals; ones interpolated between track frames come out a little short.
    // The file gets them normalised, the mesh keeps its own.
    std::vector<glm::vec3> n(mesh.normals());
    for (auto& normal : n)
      normal = math::Normalize(normal);
    base.attributes["NORMAL"] = AddAccessor(
        model, AddView(model, n.data(), n.size() * sizeof(glm::vec3), TINYGLTF_TARGET_ARRAY_BUFFER),
        TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, n.size());
  }
  if (mesh.uv().size() == v.size()) {
    const auto& t = mesh.uv();
    base.attributes["TEXCOORD_0"] = AddAccessor(
        model, AddView(model, t.data(), t.size() * sizeof(glm::vec2), TINYGLTF_TARGET_ARRAY_BUFFER),
        TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, t.size());
  }

  tinygltf::Mesh out;
  out.name = mesh.name;
  tinygltf::Value::Object meshExtras;
  // Keeps empty submeshes countable: with three submeshes and triangles only in 0 and 2, the file
  // has two primitives, marked 0 and 2, and a count of 3.
  meshExtras["subMeshCount"] = tinygltf::Value(mesh.subMeshCount());
  out.extras = tinygltf::Value(std::move(meshExtras));
  for (int k = 0; k < mesh.subMeshCount(); ++k) {
    const auto& list = mesh.GetTriangles(k);
    if (list.empty()) continue;  // glTF has no empty primitives; the count restores it
    std::vector<std::uint32_t> indices(list.begin(), list.end());
    // The copy carries the same accessor numbers into every primitive, so the vertices are stored
    // once and ReadGlb's check for shared attributes holds.
    tinygltf::Primitive p = base;
    p.indices =
        AddAccessor(model,
                    AddView(model, indices.data(), indices.size() * sizeof(std::uint32_t),
                            TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER),
                    TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, indices.size());
    tinygltf::Value::Object extras;
    extras["submesh"] = tinygltf::Value(k);
    p.extras = tinygltf::Value(std::move(extras));
    out.primitives.push_back(std::move(p));
  }
  if (out.primitives.empty()) {
    // Vertices without triangles: a point primitive keeps them in the file.
    tinygltf::Primitive p = base;
    p.mode = TINYGLTF_MODE_POINTS;
    tinygltf::Value::Object extras;
    // No submesh has the number -1, so ReadGlb can tell this primitive from real geometry and skip
    // it.
    extras["submesh"] = tinygltf::Value(-1);
    p.extras = tinygltf::Value(std::move(extras));
    out.primitives.push_back(std::move(p));
  }
  model.meshes.push_back(std::move(out));
  // The node and default scene let glTF viewers show the mesh; ReadGlb goes straight to the
  // model's first mesh.
  tinygltf::Node node;
  node.mesh = 0;
  node.name = mesh.name;
  model.nodes.push_back(node);
  tinygltf::Scene scene;
  scene.nodes = {0};
  model.scenes.push_back(scene);
  model.defaultScene = 0;

  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) throw MeshFileError(Where(file) + "cannot create its folder: " + ec.message());
  std::ostringstream bytes;
  tinygltf::TinyGLTF gltf;
  // The flags ask for no pretty printing and for binary output.
  if (!gltf.WriteGltfSceneToStream(&model, bytes, false, true))
    throw MeshFileError(Where(file) + "cannot encode the mesh");
  // The temporary file sits beside the target, so the rename stays within one folder and an
  // existing mesh is not replaced until the new bytes have been written.
  const std::filesystem::path temporary = file.string() + ".tmp";
  {
    // The enclosing block closes the stream before the rename.
    std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
    const std::string text = bytes.str();
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!stream) throw MeshFileError(Where(file) + "cannot write the file");
  }
  std::filesystem::rename(temporary, file, ec);
  if (ec) throw MeshFileError(Where(file) + "cannot write the file: " + ec.message());
}

Mesh ReadGlb(const std::filesystem::path& file) {
  std::vector<unsigned char> bytes;
  try {
    // Only a regular file of bounded size, opened without blocking on a FIFO.
    const auto read = ::platform::content::ReadContentFile(file, file.string());
    bytes.assign(reinterpret_cast<const unsigned char*>(read.data()),
                 reinterpret_cast<const unsigned char*>(read.data()) + read.size());
  } catch (const ::platform::content::ContentError& e) {
    throw MeshFileError(e.what());
  }
  tinygltf::TinyGLTF gltf;
  // A mesh file carries all of its data (a binary chunk or data: URIs): a URI naming a file
  // could reach anywhere on the machine, so no file is looked up, expanded or read for it.
  std::string otherFile;
  tinygltf::FsCallbacks noFiles{};
  // Remembers the first path asked for, so the error further down can name it, and reports it as
  // missing.
  noFiles.FileExists = [](const std::string& path, void* seen) {
    auto& first = *static_cast<std::string*>(seen);
    if (first.empty()) first = path;
    return false;
  };
  noFiles.ExpandFilePath = [](const std::string& path, void*) { return path; };
  noFiles.ReadWholeFile = [](std::vector<unsigned char>*, std::string* err, const std::string&,
                             void*) {
    if (err != nullptr) *err = "mesh files read no other file";
    return false;
  };
  noFiles.WriteWholeFile = [](std::string* err, const std::string&,
                              const std::vector<unsigned char>&, void*) {
    if (err != nullptr) *err = "mesh files write no other file";
    return false;
  };
  noFiles.user_data = &otherFile;
  gltf.SetFsCallbacks(noFiles);
  // Meshes use no images; leaving them undecoded keeps the image decoder away from the input.
  gltf.SetImageLoader([](tinygltf::Image*, const int, std::string*, std::string*, int, int,
                         const unsigned char*, int, void*) { return true; },
                      nullptr);
  tinygltf::Model model;
  std::string err, warn;
  // Binary glTF opens with these four bytes; anything else is parsed as JSON text. The size test
  // keeps the comparison inside short files.
  const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
  const std::string base = file.parent_path().string();
  const bool ok = binary ? gltf.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(),
                                                     static_cast<unsigned int>(bytes.size()), base)
                         : gltf.LoadASCIIFromString(&model, &err, &warn,
                                                    reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<unsigned int>(bytes.size()), base);
  // Tested before the load result, so a refused reference is reported by name rather than as a
  // general parse failure.
  if (!otherFile.empty())
    throw MeshFileError(Where(file) + "refers to another file (" + otherFile +
                        "); a mesh file must hold all of its data");
  if (!ok) throw MeshFileError(Where(file) + "not a readable glTF file: " + err);
  if (model.meshes.empty()) throw MeshFileError(Where(file) + "the file holds no mesh");

  const auto& in = model.meshes[0];
  Mesh mesh;
  mesh.name = in.name;
  if (in.primitives.empty()) throw MeshFileError(Where(file) + "the mesh has no primitives");
  const auto& attributes = in.primitives[0].attributes;
  // A Mesh has one set of vertex arrays for all submeshes. This compares accessor numbers, not
  // contents, so equal data stored twice is refused too.
  for (const auto& p : in.primitives)
    if (p.attributes != attributes)
      throw MeshFileError(Where(file) + "primitives with separate vertex arrays are not supported");
  const auto attribute = [&attributes](const char* name) {
    auto it = attributes.find(name);
    return it == attributes.end() ? -1 : it->second;
  };
  if (attribute("POSITION") < 0) throw MeshFileError(Where(file) + "the mesh has no positions");
  mesh.SetVertices(ReadAccessor<glm::vec3>(model, attribute("POSITION"),
                                           TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, file,
                                           "POSITION"));
  if (attribute("NORMAL") >= 0)
    mesh.SetNormals(ReadAccessor<glm::vec3>(model, attribute("NORMAL"),
                                            TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, file,
                                            "NORMAL"));
  if (attribute("TEXCOORD_0") >= 0)
    mesh.SetUVs(
        0, ReadAccessor<glm::vec2>(model, attribute("TEXCOORD_0"), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                   TINYGLTF_TYPE_VEC2, file, "TEXCOORD_0"));
  // An empty array passes, because normals and texture coordinates are optional.
  if (mesh.normals().size() != mesh.vertexCount() && !mesh.normals().empty())
    throw MeshFileError(Where(file) + "normal count differs from the vertex count");
  if (mesh.uv().size() != mesh.vertexCount() && !mesh.uv().empty())
    throw MeshFileError(Where(file) + "texture coordinate count differs from the vertex count");

  int count = IntExtra(in.extras, "subMeshCount", 0);
  for (std::size_t i = 0; i < in.primitives.size(); ++i)
    count = std::max(count, IntExtra(in.primitives[i].extras, "submesh", static_cast<int>(i)) + 1);
  // Bounds what a number in the file can make SetSubMeshCount allocate.
  constexpr int kMaxSubMeshes = 1 << 16;
  if (count < 1 || count > kMaxSubMeshes)
    throw MeshFileError(Where(file) + "implausible submesh count " + std::to_string(count));
  mesh.SetSubMeshCount(count);
  for (std::size_t i = 0; i < in.primitives.size(); ++i) {
    const auto& p = in.primitives[i];
    // Without extras, a primitive's position in the list is its submesh number.
    const int k = IntExtra(p.extras, "submesh", static_cast<int>(i));
    if (k < 0 && p.mode == TINYGLTF_MODE_POINTS) continue;
    if (p.mode != TINYGLTF_MODE_TRIANGLES || p.indices < 0 || k < 0)
      throw MeshFileError(Where(file) + "only indexed triangle lists are supported");
    if (static_cast<std::size_t>(p.indices) >= model.accessors.size())
      throw MeshFileError(Where(file) + "indices: no such accessor");
    const auto& a = model.accessors[static_cast<std::size_t>(p.indices)];
    std::vector<int> list;
    if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
      for (const auto i32 : ReadAccessor<std::uint32_t>(model, p.indices, a.componentType,
                                                        TINYGLTF_TYPE_SCALAR, file, "indices")) {
        // Mesh keeps indices as int, so larger values cannot be represented.
        if (i32 > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
          throw MeshFileError(Where(file) + "indices: index out of range");
        list.push_back(static_cast<int>(i32));
      }
    } else if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
      for (const auto i16 : ReadAccessor<std::uint16_t>(model, p.indices, a.componentType,
                                                        TINYGLTF_TYPE_SCALAR, file, "indices"))
        list.push_back(i16);
    } else if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) {
      for (const auto i8 : ReadAccessor<std::uint8_t>(model, p.indices, a.componentType,
                                                      TINYGLTF_TYPE_SCALAR, file, "indices"))
        list.push_back(i8);
    } else {
      throw MeshFileError(Where(file) + "indices: unsupported index type");
    }
    // SetTriangles replaces a list, so primitives naming the same submesh are joined first: 6
    // indices followed by 3 give 9.
    std::vector<int> merged = mesh.GetTriangles(k);
    merged.insert(merged.end(), list.begin(), list.end());
    try {
      // Needs the vertices already set, since it rejects indices that miss them. The bounds wait
      // until all submeshes are in.
      mesh.SetTriangles(merged, k, false);
    } catch (const std::exception& e) {
      throw MeshFileError(Where(file) + e.what());
    }
  }
  mesh.RecalculateBounds();
  return mesh;
}

}  // namespace platform
