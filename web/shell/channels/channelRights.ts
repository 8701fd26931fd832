// Who may do what with a conversation, and how a list of people reads in a sentence.

import type { Channel, ChannelRole } from "../../core/records";

/** The fields of a conversation the rights are read from. */
export type RightsChannel = Pick<Channel, "kind" | "isDefault" | "archived" | "isMember" | "isPrivate" | "createdById"> & {
  myRole?: ChannelRole | string;
};

export interface ChannelRights {
  /** Make and remove admins, remove members. */
  manageMembers: boolean;
  /** Archive, or restore an archived channel. */
  archive: boolean;
  leave: boolean;
  addPeople: boolean;
}

/** The user runs the channel: myRole "admin", or, when the service gives no role, the user made it. */
export function isMaker(channel: RightsChannel, userId: string): boolean {
  if (channel.kind !== "channel") return false;
  if (channel.myRole !== undefined) return channel.myRole === "admin";
  return channel.createdById === userId;
}

/** Owners and admins of the workspace. */
export function isWorkspaceManager(workspaceRole: string | null | undefined): boolean {
  return workspaceRole === "owner" || workspaceRole === "admin";
}

export function channelRights(channel: RightsChannel, userId: string, workspaceRole: string | null | undefined): ChannelRights {
  const maker = isMaker(channel, userId);
  const isChannel = channel.kind === "channel";
  const memberOfChannel = isChannel && channel.isMember;
  return {
    manageMembers: maker && !channel.isDefault && !channel.archived,
    archive:
      isChannel && !channel.isDefault && (maker || (channel.archived && isWorkspaceManager(workspaceRole))),
    leave: memberOfChannel && !channel.isDefault,
    addPeople: memberOfChannel && !channel.archived && (!channel.isPrivate || maker),
  };
}

/**
 * "Ana", "Ana and Bo", "Ana, Bo and Cy", "Ana, Bo, Cy and 2 more"; without
 * names, "1 person" or "<count> people".
 */
export function namesSummary(people: ReadonlyArray<{ name: string }>, count: number): string {
  const names = people.slice(0, 3).map((person) => person.name);
  const rest = count - names.length;
  if (names.length === 0) return count === 1 ? "1 person" : `${count} people`;
  if (rest > 0) return `${names.join(", ")} and ${rest} more`;
  if (names.length === 1) return names[0];
  return `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`;
}

export interface LeaveMember {
  userId: string;
  channelRole?: ChannelRole | string;
}

export interface LeaveCheck<M extends LeaveMember> {
  action: "leave" | "archive";
  /** The first page of members as loaded (empty when it failed). */
  members: readonly M[];
  /** The service's member total, when it gave one. */
  total?: number;
  userId: string;
  maker: boolean;
  archived: boolean;
  /** The service refused leaving with "LAST_ADMIN", and "Check again" has not been pressed since. */
  lastAdminAnswered: boolean;
}

export interface LeaveState<M> {
  /** The loaded members other than the user. */
  others: M[];
  /** How many other members there are, loaded or not. */
  count: number;
  allLoaded: boolean;
  /** Leaving would leave the channel without an admin: hand it over, empty it, or archive it. */
  lastAdmin: boolean;
}

/** The leave confirmation's reading of the members. */
export function leaveState<M extends LeaveMember>(check: LeaveCheck<M>): LeaveState<M> {
  const others = check.members.filter((member) => member.userId !== check.userId);
  const userAmong = others.length !== check.members.length;
  const known = check.total ?? check.members.length;
  const count = Math.max(others.length, userAmong ? known - 1 : known);
  const allLoaded = others.length >= count;
  const othersHaveAdmin = others.some((member) => member.channelRole === "admin");
  const lastAdmin =
    check.action === "leave" &&
    !othersHaveAdmin &&
    (check.lastAdminAnswered || (check.maker && allLoaded)) &&
    count > 0 &&
    !check.archived;
  return { others, count, allLoaded, lastAdmin };
}
