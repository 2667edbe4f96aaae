/*
 * Replaces the BCrypt header for fuzz builds, declaring the types, the success macro, the MD5
 * algorithm name and the hashing functions. Opening, creating, hashing and finishing all return
 * -1, which BCRYPT_SUCCESS reads as failure, while closing and destroying return 0.
 */
#pragma once
// Hashing is not under fuzzing: every call fails, as on a system without the
// provider.
#include <windows.h>

typedef LONG NTSTATUS;
typedef void* BCRYPT_ALG_HANDLE;
typedef void* BCRYPT_HASH_HANDLE;
typedef BYTE* PUCHAR;
#define BCRYPT_SUCCESS(status) (((NTSTATUS)(status)) >= 0)
#define BCRYPT_MD5_ALGORITHM L"MD5"
inline NTSTATUS BCryptOpenAlgorithmProvider(BCRYPT_ALG_HANDLE*, LPCWSTR, LPCWSTR, ULONG) { return -1; }
inline NTSTATUS BCryptCloseAlgorithmProvider(BCRYPT_ALG_HANDLE, ULONG) { return 0; }
inline NTSTATUS BCryptCreateHash(BCRYPT_ALG_HANDLE, BCRYPT_HASH_HANDLE*, PUCHAR, ULONG, PUCHAR, ULONG, ULONG) {
  return -1;
}
inline NTSTATUS BCryptHashData(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG) { return -1; }
inline NTSTATUS BCryptFinishHash(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG) { return -1; }
inline NTSTATUS BCryptDestroyHash(BCRYPT_HASH_HANDLE) { return 0; }
