import { useContext } from "react";
import { Chat, type ChatContextValue } from "./chatContext";

export function useChat(): ChatContextValue {
  const value = useContext(Chat);
  if (!value) throw new Error("useChat outside <Chat.Provider>");
  return value;
}
