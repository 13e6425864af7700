#pragma once
// Single DES (FIPS 46-3) on one 64-bit block, written from the standard's tables; the password
// cipher needs nothing more and the program links no other DES implementation.

#include <array>
#include <cstdint>

namespace lumeno::crypto {

class Des {
public:
    // The 8 key bytes; bit 1 is the most significant bit of the first byte, as in the standard.
    // The parity bits (the low bit of each byte) are ignored, not checked.
    explicit Des(const std::array<std::uint8_t, 8>& key);

    // A block as a big-endian 64-bit number (the first byte is the most significant).
    std::uint64_t encryptBlock(std::uint64_t block) const;
    std::uint64_t decryptBlock(std::uint64_t block) const;

    std::array<std::uint8_t, 8> encryptBlock(const std::array<std::uint8_t, 8>& block) const;
    std::array<std::uint8_t, 8> decryptBlock(const std::array<std::uint8_t, 8>& block) const;

private:
    std::uint64_t crypt(std::uint64_t block, bool decrypt) const;

    std::array<std::uint64_t, 16> m_subkeys{}; // 48-bit round keys
};

} // namespace lumeno::crypto
