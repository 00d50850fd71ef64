#pragma once
// linkcore: byte messages between one server process and any number of client processes, addressed
// by communication ids. 10000 names the server process; -1 every client but the sender.

#ifdef __cplusplus
extern "C" {
#endif

#define VPIPC_API __attribute__((visibility("default")))
// No exception leaves an export: a failure is the export's failure value.
#ifdef __cplusplus
#define VPIPC_NOEXCEPT noexcept
#else
#define VPIPC_NOEXCEPT
#endif

enum { VPIPC_MODE_SERVER = 1, VPIPC_MODE_CLIENT = 2 };
enum { VPIPC_SERVER_COMMUNICATION_ID = 10000, VPIPC_EVERY_CLIENT = -1 };
enum { VPIPC_STATUS_OK = 0, VPIPC_STATUS_CONNECTION_FAILED = 255 };

// Runs on linkcore's callback thread. data stays valid for the call only (NULL when size is 0); the
// result and the two reply outputs are not used.
typedef bool (*VPIPC_MessageCallback)(void* context, int source_id, const void* data, unsigned int size,
                                      void** reply_data, unsigned int* reply_size);
typedef void (*VPIPC_StatusCallback)(void* context, void* handle, int status);

VPIPC_API void* VPIPC_Connect(int mode, const char* name) VPIPC_NOEXCEPT;
VPIPC_API int VPIPC_ShutDown(void* handle) VPIPC_NOEXCEPT;
VPIPC_API int VPIPC_GetCommunicationID(void* handle) VPIPC_NOEXCEPT;
VPIPC_API void VPIPC_RegisterStatusCallback(VPIPC_StatusCallback callback, void* context) VPIPC_NOEXCEPT;
VPIPC_API int VPIPC_AddListener(void* handle, VPIPC_MessageCallback callback, void* context) VPIPC_NOEXCEPT;
VPIPC_API int VPIPC_RemoveListener(VPIPC_MessageCallback callback, void* unused) VPIPC_NOEXCEPT;
VPIPC_API int VPIPC_Send(int target_id, const void* data, unsigned int size) VPIPC_NOEXCEPT;
VPIPC_API int VPIPC_Initialize(void) VPIPC_NOEXCEPT;
VPIPC_API int VPIPC_UnInitialize(void) VPIPC_NOEXCEPT;

#ifdef __cplusplus
}
#endif
