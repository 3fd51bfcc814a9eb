#include "internal.h"

namespace obf {

bool rc4_setup(rc4_state &st, const uint8_t *key, size_t key_len)
{
    // The peer carries the key length in one byte.
    const size_t n = key_len & 0xff;
    if (n == 0)
        return false;
    for (int k = 0; k < 256; ++k)
        st.s[k] = static_cast<uint8_t>(k);
    uint8_t j = 0;
    size_t kp = 0;   // key position without a division per step
    for (int k = 0; k < 256; ++k) {
        j = static_cast<uint8_t>(j + st.s[k] + key[kp]);
        if (++kp == n)
            kp = 0;
        uint8_t t = st.s[k];
        st.s[k] = st.s[j];
        st.s[j] = t;
    }
    st.i = 0;
    st.j = 0;
    return true;
}

void rc4_crypt(rc4_state &st, const uint8_t *in, uint8_t *out, size_t n)
{
    uint8_t i = st.i, j = st.j;
    uint8_t *s = st.s;
    for (size_t k = 0; k < n; ++k) {
        i = static_cast<uint8_t>(i + 1);
        uint8_t si = s[i];
        j = static_cast<uint8_t>(j + si);
        uint8_t sj = s[j];
        s[i] = sj;
        s[j] = si;
        out[k] = in[k] ^ s[static_cast<uint8_t>(si + sj)];
    }
    st.i = i;
    st.j = j;
}

bool rc4_setup(rc4_state &st, const encrypt_entry &e)
{
    return rc4_setup(st, reinterpret_cast<const uint8_t *>(e.password.data()), e.password.size());
}

}  // namespace obf
