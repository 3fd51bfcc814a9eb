// A second, deliberately plain RC4 written from the published description, so
// that the layer's output is checked against something it does not share code
// with.
#pragma once

#include <string>
#include <utility>
#include <vector>

inline std::vector<unsigned char> ref_rc4(const std::string &key, const std::string &data)
{
    std::vector<int> S(256);
    for (int i = 0; i < 256; i++)
        S[i] = i;
    int keylen = static_cast<int>(key.size()) % 256;
    int j = 0;
    for (int i = 0; i < 256; i++) {
        j = (j + S[i] + static_cast<unsigned char>(key[i % keylen])) % 256;
        std::swap(S[i], S[j]);
    }
    std::vector<unsigned char> out;
    int i = 0;
    j = 0;
    for (char c : data) {
        i = (i + 1) % 256;
        j = (j + S[i]) % 256;
        std::swap(S[i], S[j]);
        out.push_back(static_cast<unsigned char>(c) ^ static_cast<unsigned char>(S[(S[i] + S[j]) % 256]));
    }
    return out;
}
