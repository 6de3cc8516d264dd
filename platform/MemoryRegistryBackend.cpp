// The in-memory key store: a tree of keys, each with its values.
#include "platform/LastError.h"
#include "platform/Registry.h"
#include "platform/Text.h"

#include <map>
#include <unordered_map>

namespace qs {

namespace {

class MemoryRegistryBackend final : public RegistryBackend {
public:
    unsigned OpenKey(const RegKeyPath& path) override { return Find(path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND; }

    unsigned CreateKey(const RegKeyPath& path, bool& created) override {
        created = false;
        Node* node = &root_;
        for (const std::string& name : path) {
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
        auto it = FindValue(*node, name);
        if (it == node->values.end())
            return ERROR_FILE_NOT_FOUND;
        value = *it;
        return ERROR_SUCCESS;
    }

    unsigned SetValue(const RegKeyPath& path, RegValue value) override {
        Node* node = Find(path);
        if (!node)
            return ERROR_FILE_NOT_FOUND;
        auto it = FindValue(*node, value.name);
        if (it == node->values.end()) {
            node->valueAt.emplace(AnsiUpperCase(value.name), node->values.size());
            node->values.push_back(std::move(value));
        } else {
            it->type = value.type;
            it->data = std::move(value.data);
        }
        return ERROR_SUCCESS;
    }

    unsigned DeleteValue(const RegKeyPath& path, std::string_view name) override {
        Node* node = Find(path);
        if (!node)
            return ERROR_FILE_NOT_FOUND;
        auto it = FindValue(*node, name);
        if (it == node->values.end())
            return ERROR_FILE_NOT_FOUND;
        node->values.erase(it);
        node->IndexValues();
        return ERROR_SUCCESS;
    }

    unsigned ListSubKeys(const RegKeyPath& path, std::vector<std::string>& names) override {
        names.clear();
        Node* node = Find(path);
        if (!node)
            return ERROR_FILE_NOT_FOUND;
        for (const auto& [folded, child] : node->children) names.push_back(child->name);
        return ERROR_SUCCESS;
    }

    unsigned ListValues(const RegKeyPath& path, std::vector<RegValue>& values) override {
        values.clear();
        Node* node = Find(path);
        if (!node)
            return ERROR_FILE_NOT_FOUND;
        values = node->values;
        return ERROR_SUCCESS;
    }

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
        /// In the order they were made, which is the enumeration order.
        std::vector<RegValue> values;
        /// The upper-cased name of each value -> its place in `values`, so
        /// that a key of many values finds one without a walk through all.
        std::unordered_map<std::string, size_t> valueAt;

        void IndexValues() {
            valueAt.clear();
            for (size_t i = 0; i < values.size(); ++i) valueAt.emplace(AnsiUpperCase(values[i].name), i);
        }
    };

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

    static std::vector<RegValue>::iterator FindValue(Node& node, std::string_view name) {
        auto it = node.valueAt.find(AnsiUpperCase(name));
        return it == node.valueAt.end() ? node.values.end() : node.values.begin() + static_cast<std::ptrdiff_t>(it->second);
    }

    Node root_;
};

}  // namespace

std::unique_ptr<RegistryBackend> MakeMemoryRegistryBackend() { return std::make_unique<MemoryRegistryBackend>(); }

}  // namespace qs
