// The in-memory key store: a tree of keys, each with its values.
#include "platform/LastError.h"
#include "platform/RegValueList.h"
#include "platform/Registry.h"
#include "platform/Text.h"

#include <map>

namespace qs {

namespace {

// Keeps keys as a tree of Nodes hanging from root_, each key owned by its parent. Every method
// walks from the root along the path, matching each name by its AnsiUpperCase form, so names match
// without regard to case but keep the spelling first given.
class MemoryRegistryBackend final : public RegistryBackend {
public:
    unsigned OpenKey(const RegKeyPath& path) override { return Find(path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND; }

    // Walks the path, making any key that is missing. `created` is overwritten at each step, so it
    // reports only whether the last key is new: with "A" present, {"A","b"} gives true. An empty
    // path names the root, gives false and succeeds.
    unsigned CreateKey(const RegKeyPath& path, bool& created) override {
        created = false;
        Node* node = &root_;
        for (const std::string& name : path) {
            // try_emplace leaves an empty pointer when the key is new, and it is filled only then.
            // An existing key keeps its first spelling even when a later path spells it
            // differently.
            auto [it, inserted] = node->children.try_emplace(AnsiUpperCase(name));
            if (inserted) {
                it->second = std::make_unique<Node>();
                it->second->name = name;
            }
            created = inserted;
            node = it->second.get();
        }
        return ERROR_SUCCESS;
    }

    unsigned GetValue(const RegKeyPath& path, std::string_view name, RegValue& value) override {
        Node* node = Find(path);
        if (!node)
            return ERROR_FILE_NOT_FOUND;
        const RegValue* found = node->values.Find(name);
        if (!found)
            return ERROR_FILE_NOT_FOUND;
        value = *found;
        return ERROR_SUCCESS;
    }

    // The key must already exist; this method never creates it, unlike CreateKey.
    unsigned SetValue(const RegKeyPath& path, RegValue value) override {
        Node* node = Find(path);
        if (!node)
            return ERROR_FILE_NOT_FOUND;
        node->values.Set(std::move(value));
        return ERROR_SUCCESS;
    }

    unsigned DeleteValue(const RegKeyPath& path, std::string_view name) override {
        Node* node = Find(path);
        if (!node)
            return ERROR_FILE_NOT_FOUND;
        return node->values.Erase(name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    }

    unsigned ListSubKeys(const RegKeyPath& path, std::vector<std::string>& names) override {
        names.clear();
        Node* node = Find(path);
        if (!node)
            return ERROR_FILE_NOT_FOUND;
        // Names come out in the order of their upper-cased forms, and each keeps its stored
        // spelling.
        for (const auto& [folded, child] : node->children) names.push_back(child->name);
        return ERROR_SUCCESS;
    }

    unsigned ListValues(const RegKeyPath& path, std::vector<RegValue>& values) override {
        values.clear();
        Node* node = Find(path);
        if (!node)
            return ERROR_FILE_NOT_FOUND;
        values = node->values.Values();
        return ERROR_SUCCESS;
    }

    // The root has no parent to remove it from, so it is refused. Erasing a child frees its
    // unique_ptr and with it the whole subtree, including all values beneath it.
    unsigned DeleteKeyTree(const RegKeyPath& path) override {
        if (path.empty())
            return ERROR_ACCESS_DENIED;
        RegKeyPath parentPath(path.begin(), path.end() - 1);
        Node* parent = Find(parentPath);
        if (!parent)
            return ERROR_FILE_NOT_FOUND;
        return parent->children.erase(AnsiUpperCase(path.back())) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    }

private:
    struct Node {
        std::string name;
        /// Keyed by the upper-cased name, which is also the enumeration order.
        std::map<std::string, std::unique_ptr<Node>> children;
        RegValueList values;
    };

    // An empty path returns the root itself. The result is null at the first name that has no
    // matching child.
    Node* Find(const RegKeyPath& path) {
        Node* node = &root_;
        for (const std::string& name : path) {
            auto it = node->children.find(AnsiUpperCase(name));
            if (it == node->children.end())
                return nullptr;
            node = it->second.get();
        }
        return node;
    }

    Node root_;
};

}  // namespace

std::unique_ptr<RegistryBackend> MakeMemoryRegistryBackend() { return std::make_unique<MemoryRegistryBackend>(); }

}  // namespace qs
