export const aloneRules: string[];
export const sharedRules: string[];
